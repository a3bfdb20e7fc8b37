// SPDX-License-Identifier: MIT
// The mutation run of the page's scripts: each mutant (a small change to one of web/*.js) in a copy
// of the source of its own (.stryker-tmp/), the page's Node tests run over it by
// tests/web/node-tests.js, which stops at the first that fails. Run by hand, with the web build
// made first (doc/testing.md):
//
//   npx stryker run        (the build in build/web; another: WEB_BUILD=<dir> npx stryker run)
//
// The report: reports/mutation/mutation.html and mutation.json.
import path from 'node:path';
import process from 'node:process';

// The copies run the tests against this build, named as seen from here.
process.env.WEB_BUILD = path.resolve(process.env.WEB_BUILD ?? 'build/web');

export default {
  testRunner: 'command',
  commandRunner: { command: 'node tests/web/node-tests.js' },
  mutate: ['web/*.js'],
  // The copies need the sources and the tests, not the builds or the git history; node_modules is
  // linked, not copied.
  ignorePatterns: ['/build', '/.work', '/reports', '/bench', '/packaging'],
  coverageAnalysis: 'off',
  concurrency: 4,
  // A mutant's run takes at most the first run's time (about 25 s, every test), most far less: one
  // that makes a test loop for ever is stopped after 15 s and half the first run's time, and
  // counted as timed out.
  timeoutMS: 15000,
  timeoutFactor: 0.5,
  // The event recorder writes each mutant's result as it comes (reports/mutation/events/), to be
  // read during a run.
  reporters: ['clear-text', 'progress', 'html', 'json', 'event-recorder'],
  eventReporter: { baseDir: 'reports/mutation/events' },
  htmlReporter: { fileName: 'reports/mutation/mutation.html' },
  jsonReporter: { fileName: 'reports/mutation/mutation.json' },
  tempDirName: '.stryker-tmp',
  cleanTempDir: 'always',
};
