// Real input through the X server (xdotool's XTEST), as a user's keyboard
// and mouse give it: the engine handles these events as its own, unlike
// WebDriver's, which it receives through its automation session. With no
// window manager, key presses go to the window under the pointer, so every
// helper puts the pointer over the element first.
import { execFileSync } from 'node:child_process';

function xdotool(...args) {
  execFileSync('xdotool', args.map(String));
}

/** Screen coordinates of a point of the element: its centre, or `dx`/`dy` from its top left. */
async function screenPoint(driver, element, { dx = null, dy = null } = {}) {
  return driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     const x = arguments[1] === null ? r.left + r.width / 2 : r.left + arguments[1];
     const y = arguments[2] === null ? r.top + Math.min(r.height, innerHeight - r.top) / 2 : r.top + arguments[2];
     return [Math.round(screenX + x), Math.round(screenY + y)];`,
    element,
    dx,
    dy,
  );
}

/** Moves the pointer over the element (or a point of it). */
export async function pointAt(driver, element, offset = {}) {
  const [x, y] = await screenPoint(driver, element, offset);
  xdotool('mousemove', x, y);
}

/** A press of the left button over the element (or a point of it); `count` 2 for a double click. */
export async function clickAt(driver, element, offset = {}, count = 1) {
  await pointAt(driver, element, offset);
  xdotool('click', '--repeat', count, '--delay', 80, 1);
}

/** Presses and releases each key (X key names: Next, Prior, space, shift+space, End, Home, Down, Up). */
export function pressKeys(...keys) {
  xdotool('key', '--delay', 30, ...keys);
}

/** Turns the wheel `notches` times, `delay` ms apart, down for a positive number, over wherever the pointer is. */
export function turnWheel(notches, delay = 40) {
  xdotool('click', '--repeat', Math.abs(notches), '--delay', delay, notches > 0 ? 5 : 4);
}
