// Folders of notes for the page benchmarks, written to a new temporary folder.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const noteName = (i) => `note-${String(i).padStart(5, '0')}`;

/**
 * `count` notes side by side, each linking to two earlier ones, with a few
 * hubs among the first ten collecting many links, as notes gather around
 * index pages. `extra` adds files ({relative path: content}).
 */
export function makeLinkedNotes(count, extra = {}) {
  const root = mkdtempSync(join(tmpdir(), 'orvane-bench-notes-'));
  let seed = 11;
  const random = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  for (let i = 0; i < count; i += 1) {
    const links = [];
    for (let k = 0; k < 2 && i > 0; k += 1) {
      const target = random() < 0.2 ? Math.floor(random() * Math.min(i, 10)) : Math.floor(random() * i);
      links.push(`[[${noteName(target)}]]`);
    }
    writeFileSync(join(root, `${noteName(i)}.md`), `# Note ${i}\n\nSee ${links.join(' and ') || 'nothing yet'}.\n`);
  }
  for (const [relative, content] of Object.entries(extra)) writeFileSync(join(root, relative), content);
  return root;
}

/** `folders` folders of `perFolder` empty notes each. */
export function makeEmptyNotes(folders, perFolder) {
  const root = mkdtempSync(join(tmpdir(), 'orvane-bench-notes-'));
  for (let d = 0; d < folders; d += 1) {
    const folder = join(root, `folder-${String(d).padStart(2, '0')}`);
    mkdirSync(folder);
    for (let f = 0; f < perFolder; f += 1) writeFileSync(join(folder, `${noteName(f)}.md`), '');
  }
  return root;
}
