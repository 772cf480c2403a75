// Drives the real application — build/orvane-test in its WebKitGTK window —
// through WebKitWebDriver. Each launch gets its own data and home folders,
// its own dialog queue and its own driver process.
import { spawn } from 'node:child_process';
import {
  appendFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, By, until } from 'selenium-webdriver';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const artifactsDir = join(repoRoot, 'tests/artifacts');
const binary = process.env.ORVANE_TEST_BINARY ?? join(repoRoot, 'build/orvane-test');

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);

/** A new temporary folder holding `files` ({relative path: content}). */
export function makeFixture(files = {}) {
  const root = mkdtempSync(join(tmpdir(), 'orvane-fixture-'));
  for (const [relative, content] of Object.entries(files)) {
    const path = join(root, relative);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, content);
  }
  return root;
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

async function waitForDriver(port, driverProcess) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (driverProcess.exitCode !== null) throw new Error('WebKitWebDriver exited early');
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// The web process may still be flushing its caches while the folder goes;
// cleaning up is best effort and never fails a test.
function removeScratch(path) {
  try {
    rmSync(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch {
    // left in the temporary folder
  }
}

/** The processes below `root` (not `root` itself), as {pid, name}. */
function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended while we looked
    }
    // The name stands in parentheses and may itself hold spaces or ')'.
    const close = stat.lastIndexOf(')');
    const name = stat.slice(stat.indexOf('(') + 1, close);
    const parent = Number(stat.slice(close + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push({ pid: Number(entry), name });
  }
  const found = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

const INVOKE_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const bridge = window.__ORVANE_IPC__;
  if (!bridge) { done({ ok: false, error: { noBridge: true } }); return; }
  bridge.invoke(arguments[0], arguments[1]).then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (error) => done({ ok: false, error: error instanceof Error ? { errorObject: true, message: error.message } : error }));
`;

/**
 * Starts the application. Options: `dataHome` (reuse a data folder, e.g. to
 * check what survives a restart), `env` (extra environment).
 */
export async function launchApp(options = {}) {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`);
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-e2e-'));
  const dataHome = options.dataHome ?? join(scratch, 'data');
  const home = join(scratch, 'home');
  mkdirSync(dataHome, { recursive: true });
  mkdirSync(home, { recursive: true });
  const dialogQueue = join(scratch, 'dialog-queue');
  const externalLog = join(scratch, 'external-opened');
  const exitFile = join(scratch, 'exit-status');
  const inspectorFile = join(scratch, 'inspector-address');
  writeFileSync(dialogQueue, '');

  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    ORVANE_TEST_BINARY: binary,
    ORVANE_TEST_DIALOG_QUEUE: dialogQueue,
    ORVANE_TEST_EXTERNAL_LOG: externalLog,
    ORVANE_TEST_EXIT_FILE: exitFile,
    ORVANE_TEST_INSPECTOR_FILE: inspectorFile,
    ...options.env,
  };
  // The first driver starts the program; its error stream carries the program's.
  let driverErrors = '';
  const driverProcesses = [];
  async function startSession(driverPort, driverArguments, capabilities) {
    const driverProcess = spawn('WebKitWebDriver', [`--port=${driverPort}`, ...driverArguments], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    driverProcesses.push(driverProcess);
    driverProcess.stderr.on('data', (chunk) => {
      driverErrors += chunk;
    });
    await waitForDriver(driverPort, driverProcess);
    const session = await new Builder()
      .usingServer(`http://127.0.0.1:${driverPort}`)
      .withCapabilities({ browserName: 'Orvane', ...capabilities })
      .build();
    await session.manage().setTimeouts({ script: 30000 });
    return session;
  }

  let driver = await startSession(port, [], {
    'webkitgtk:browserOptions': { binary: join(here, 'launch.sh'), args: [] },
  });
  const [driverProcess] = driverProcesses;

  const app = {
    /** The current WebDriver session (see `reattach`). */
    get driver() {
      return driver;
    },
    /** The driver's process id: the application and its web process run below it. */
    driverPid: driverProcess.pid,
    dataHome,
    home,
    appDataDir: join(dataHome, 'com.orvane.markdown-browser'),
    externalLog,
    /** The next native-dialog answer: a path, or null for cancel. */
    queueDialog(answer) {
      appendFileSync(dialogQueue, `${answer ?? ''}\n`);
    },
    /** Addresses the page asked the shell to open in the system browser. */
    externallyOpened() {
      return existsSync(externalLog) ? readFileSync(externalLog, 'utf8').split('\n').filter(Boolean) : [];
    },
    /** Calls the back end through the page's bridge: {ok, value} or {ok, error}. */
    invoke(command, args = {}) {
      return driver.executeAsyncScript(INVOKE_SCRIPT, command, args);
    },
    /** Gives the window this outer size and waits until the page has it. */
    async setWindow(width, height) {
      await driver.manage().window().setRect({ width, height });
      await driver.wait(async () => (await driver.executeScript('return [outerWidth, outerHeight]')).join() === `${width},${height}`, 5000);
    },
    /** Opens `folder` through the header's button and the scripted dialog, and waits for the tree row of `path` in it. */
    async openFolder(folder, path) {
      app.queueDialog(folder);
      await driver.findElement(By.css('button[aria-label="打开 Markdown 工作目录"]')).click();
      await driver.wait(until.elementLocated(By.css(`[data-testid="file-tree-row"][data-path="${path}"]`)), 10000);
    },
    async waitForStatus(status, timeout = 15000) {
      const locator = By.css(`[data-testid="backend-status"][data-status="${status}"]`);
      return driver.wait(until.elementLocated(locator), timeout);
    },
    /**
     * The pids of the web processes that draw the page: WebKitWebProcess
     * (its name cut to 15 characters by the kernel) below the driver, which
     * leaves out the network process and every other application's.
     */
    webProcesses() {
      return descendants(driverProcess.pid)
        .filter(({ name }) => name === 'WebKitWebProces')
        .map(({ pid }) => pid);
    },
    /** The program's exit status once it has ended, or null after `timeout` ms. */
    async waitForExit(timeout = 10000) {
      const deadline = Date.now() + timeout;
      const written = () => (existsSync(exitFile) ? readFileSync(exitFile, 'utf8').trim() : '');
      while (written() === '' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      return written() === '' ? null : Number(written());
    },
    /**
     * A new WebDriver session on the running program. WebKitWebDriver ends
     * its session when the page's web process ends, while the program and
     * its window live on; a second driver attaches to the program's
     * inspector server and takes over. Read `app.driver` again afterwards.
     */
    async reattach() {
      const target = readFileSync(inspectorFile, 'utf8').trim();
      driver = await startSession(await freePort(), [`--target=${target}`], {});
    },
    async reload() {
      await driver.navigate().refresh();
    },
    async screenshot(name) {
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(join(artifactsDir, `${name}.png`), await driver.takeScreenshot(), 'base64');
    },
    /** Closes the window and resolves with the program's exit status. */
    async close() {
      try {
        await driver.close();
      } catch {
        // the session may end with the window
      }
      const deadline = Date.now() + 10000;
      while (!existsSync(exitFile) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      try {
        await driver.quit();
      } catch {
        // already gone
      }
      for (const each of driverProcesses) each.kill();
      const status = existsSync(exitFile) ? Number(readFileSync(exitFile, 'utf8').trim()) : null;
      removeScratch(options.dataHome ? join(scratch, 'home') : scratch);
      return status;
    },
    driverErrors: () => driverErrors,
  };
  return app;
}
