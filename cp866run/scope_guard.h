// SPDX-License-Identifier: MIT
// What must be undone on every way out of a scope, the early returns on failure included.
#pragma once

#include <utility>

namespace cp866run {

/// Runs `undo` when it goes out of scope, unless released first.
template <class F>
class t_scope_guard {
 public:
  explicit t_scope_guard(F undo) : undo_(std::move(undo)) {}
  ~t_scope_guard() {
    if (armed_) undo_();
  }
  t_scope_guard(const t_scope_guard&) = delete;
  t_scope_guard& operator=(const t_scope_guard&) = delete;

  /// Runs the undoing now, once.
  void run() {
    if (armed_) undo_();
    armed_ = false;
  }

 private:
  F undo_;
  bool armed_ = true;
};

}  // namespace cp866run
