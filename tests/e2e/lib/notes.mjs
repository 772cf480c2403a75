// Waiting for a note in the window. The article of the note shown before
// stays on the page until the next note's text has come back from the back
// end, and it too is done rendering and may hold whatever a test looks for
// (a failed formula, a marker, a heading); a wait on such things alone can be
// met by the old note, and the test then reads it. These waits name the note.

/**
 * Script of a function of (path, { heading, text, holds, rendered }): true
 * once the note at `path` is the one the window shows, and (unless
 * `rendered` is false) all of it is rendered. Its row in the file tree is
 * then the selected one: the page makes a new article for each note in the
 * same update that moves the selection, so the article found is the note's
 * own. `heading` is the text its first h1 must show, `text` a text it must
 * hold and `holds` a selector it must hold an element of. The row must be in
 * the page (its folders open, near the tree's view).
 */
export const NOTE_SHOWN = `(path, { heading = null, text = null, holds = null, rendered = true } = {}) => {
  const row = [...document.querySelectorAll('[data-testid="file-tree-row"]')].find((row) => row.dataset.path === path);
  const article = document.querySelector('article.markdown-body');
  if (!row || row.getAttribute('aria-selected') !== 'true' || !article) return false;
  if (rendered && article.getAttribute('aria-busy') !== 'false') return false;
  if (heading !== null && article.querySelector('h1')?.textContent.trim() !== heading) return false;
  if (text !== null && !article.textContent.includes(text)) return false;
  return holds === null || article.querySelector(holds) !== null;
}`;

/**
 * Waits until the note at `path` is shown and rendered, as `NOTE_SHOWN`
 * tells with the same options; `timeout` in milliseconds.
 */
export async function waitForNote(driver, path, { timeout = 30000, ...conditions } = {}) {
  await driver.wait(
    () => driver.executeScript(`return (${NOTE_SHOWN})(arguments[0], arguments[1]);`, path, conditions),
    timeout,
    `the note ${path} was not shown ${conditions.rendered === false ? '' : 'and rendered '}(${JSON.stringify(conditions)})`,
  );
}
