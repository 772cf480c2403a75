// A folder where one note is linked from thousands of others, as an index
// page collects links in a large knowledge base: `hub.md`, `other.md` (from
// which the hub is opened), and `sources` notes linking to the hub `links`
// times in all. Shared by the window test and the benchmark.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const sourceName = (i) => `source-${String(i).padStart(5, '0')}`;

// Lines of several lengths, so that the panel's entries take one to three
// lines of context and some are cut after three.
const LINES = [
  (i) => `See [[hub]] (${i}).`,
  (i) => `Note ${i} files its summary under [[hub]] together with the other notes of its week.`,
  (i) =>
    `Entry ${i}: a longer paragraph that mentions [[hub]] in passing, then goes on about the reading of the day, the questions it left open and what to look up next, so that it wraps more than three times in a narrow column.`,
];

/**
 * Writes the folder and returns its path. The first `links - sources`
 * sources link to the hub twice (every third of them twice on one line),
 * the rest once.
 */
export function makeHubNotes({ sources = 6000, links = 9000 } = {}) {
  if (links < sources || links > 2 * sources) throw new Error('each source links to the hub once or twice');
  const root = mkdtempSync(join(tmpdir(), 'orvane-hub-notes-'));
  writeFileSync(join(root, 'hub.md'), '# Hub\n\nThe note every other note points back to.\n');
  writeFileSync(join(root, 'other.md'), '# Other\n\nGo to [[hub]].\n');
  const twice = links - sources;
  for (let i = 0; i < sources; i += 1) {
    let body = `# Source ${i}\n\n`;
    if (i < twice && i % 3 === 0) body += `Twice on one line: [[hub]] and [[hub|the hub again]] (${i}).\n`;
    else body += `${LINES[i % LINES.length](i)}\n`;
    if (i < twice && i % 3 !== 0) body += '\nLater on, back to [[hub#Hub]].\n';
    writeFileSync(join(root, `${sourceName(i)}.md`), body);
  }
  return root;
}
