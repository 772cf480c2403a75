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
