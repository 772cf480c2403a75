// What every benchmark that runs in the application's window shares.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

// Without a display, runs the benchmark at `moduleUrl` again inside a virtual
// one (with its own session bus) and ends with its status.
export function rerunInVirtualDisplay(moduleUrl) {
  if (process.env.DISPLAY) return;
  const result = spawnSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1400x900x24', 'dbus-run-session', '--', process.execPath, fileURLToPath(moduleUrl), ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' } },
  );
  process.exit(result.status ?? 1);
}

// Members of the in-page `window.__bench` object that every window benchmark
// installs. A heartbeat of zero-delay timers gives the longest stretch the
// script thread was busy; a paint is awaited as the timer that follows the
// next animation frame; waitFor polls a condition once a frame.
export const PAGE_TIMING_HELPERS = `    nextPaint: () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
    startHeartbeat() {
      const beat = { longest: 0, last: performance.now(), running: true };
      const tick = () => {
        const now = performance.now();
        beat.longest = Math.max(beat.longest, now - beat.last);
        beat.last = now;
        if (beat.running) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      return beat;
    },
    waitFor(test) {
      return new Promise((resolve) => {
        const poll = () => (test() ? resolve() : requestAnimationFrame(poll));
        poll();
      });
    },`;

/** A duration for the figures: milliseconds, or seconds from one second up. */
export function format(ms) {
  return ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`;
}

/** The in-page script's result, or the error it reported thrown. */
export function checked(result) {
  if (result?.error) throw new Error(result.error);
  return result;
}
