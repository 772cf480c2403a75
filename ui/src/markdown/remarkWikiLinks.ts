// Placeholder until wiki links land: leaves the tree unchanged.
export default function remarkWikiLinks() {
  return () => {};
}
