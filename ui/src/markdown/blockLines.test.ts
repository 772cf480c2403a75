import { describe, expect, it } from 'vitest';

import { isThematicBreak } from './blockLines';
import { BlockTracker } from './blockTracker';

/** The rule as the reader states it: from `at`, three or more of one marker and nothing else but blanks. */
function readsAsRule(line: string, at: number): boolean {
  const rest = line.slice(at);
  if (!/^[-*_]/.test(rest)) return false;
  const marker = rest[0];
  return [...rest].every((char) => char === marker || char === ' ' || char === '\t') && rest.split(marker).length > 3;
}

/** Every line of up to `length` characters from `alphabet`, shortest first. */
function linesOf(alphabet: string, length: number): string[] {
  const lines = [''];
  for (let from = 0; lines[from].length < length; from += 1) {
    for (const char of alphabet) lines.push(lines[from] + char);
  }
  return lines;
}

describe('isThematicBreak', () => {
  it('answers for every tail of every short line, whatever line was asked about before', () => {
    const lines = linesOf('-*_ \tx', 6);
    const wrong: string[] = [];
    let previous = '';
    for (const line of lines) {
      for (let at = 0; at <= line.length; at += 1) {
        // Asking about another line in between must not leave the answer of that one behind.
        isThematicBreak(previous, 0);
        if (isThematicBreak(line, at) !== readsAsRule(line, at)) wrong.push(`${JSON.stringify(line)} from ${at}`);
      }
      previous = line;
    }
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});

describe('BlockTracker on a line of nested list markers', () => {
  // Each marker opens an item whose rest of the line could be a rule. Read
  // over again at each marker, these lines took many minutes, far past the
  // timeout below; how fast they go belongs to the benchmarks.
  const MARKERS = 500_000;

  it.each([
    ['a fence in the innermost item', `${'- '.repeat(MARKERS)}\`\`\`js`, true],
    ['a rule in the innermost item', `${'- '.repeat(MARKERS)}* * *`, false],
    ['text in the innermost item', `${'* '.repeat(MARKERS)}x`, false],
    ['a rule of the same marker as the items', `${'- '.repeat(MARKERS)}-`, false],
  ])('reads %s', (_name, line, holds) => {
    const tracker = new BlockTracker();
    tracker.read(line);
    tracker.read('');
    expect(tracker.holdsBlankLines).toBe(holds);
  }, 60_000);

  it('reads the same line again when it comes as another string', () => {
    // A note cut once more, or opened again: the same text, a new string.
    // Compared in full at each marker, the second reading took minutes.
    const line = () => `${'- '.repeat(2 * MARKERS)}\`\`\`js`;
    for (let time = 0; time < 2; time += 1) {
      const tracker = new BlockTracker();
      tracker.read(line());
      expect(tracker.holdsBlankLines).toBe(true);
    }
  }, 60_000);
});
