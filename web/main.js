// SPDX-License-Identifier: MIT
// The page's one script, in its head: a host may serve the page under a Content Security Policy,
// and the strictest under which a WebAssembly page can run, default-src 'self'; script-src 'self'
// 'wasm-unsafe-eval', allows no inline script, no eval and no inline style. So the page holds
// none: this script, a file of its own, puts a long address aside (address.js) before anything
// else, gives the page its stylesheets as constructed ones, which a policy does not govern, and
// starts the page (page.js) once the document is read. Under a stricter policy that forbids
// WebAssembly, the status line says so; one that forbids this script leaves the page's own text,
// which says why it cannot run, and so does a browser with JavaScript off (<noscript>).
import './address.js';
import { adoptStyles } from './adopted-styles.js';
import xtermStyle from '@xterm/xterm/css/xterm.css';
import pageStyle from './style.css';

adoptStyles(document, [xtermStyle, pageStyle]);

/**
 * Whether the page may make WebAssembly of its own: a policy without 'wasm-unsafe-eval' forbids it
 * (WebKit compiles a module still, and refuses its instance).
 */
function webAssemblyAllowed() {
  try {
    new WebAssembly.Instance(
      new WebAssembly.Module(Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00)));
    return true;
  } catch {
    return false;
  }
}

function start() {
  const why = typeof WebAssembly !== 'object'
    ? 'Страница не может работать: браузер не выполняет WebAssembly, а программы — WebAssembly. ' +
      '(The page cannot run: the browser runs no WebAssembly, which the programs are.)'
    : !webAssemblyAllowed()
      ? 'Страница не может работать: сайт запрещает ей WebAssembly своей политикой безопасности ' +
        "(Content-Security-Policy без 'wasm-unsafe-eval'), а программы — WebAssembly. " +
        "(The page cannot run: the site's Content Security Policy forbids WebAssembly, which " +
        "the programs are: it lacks 'wasm-unsafe-eval'.)"
      : null;
  if (why) {
    const status = document.getElementById('status');
    status.dataset.state = 'cannot-run';
    status.textContent = why;
    return;
  }
  for (const id of ['choose', 'actions']) document.getElementById(id).hidden = false;
  import('./page.js');
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
