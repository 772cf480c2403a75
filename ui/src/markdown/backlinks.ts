// Groups the back end's backlink list by source document for the side panel.
import type { Backlink } from '../ipc/types';

export interface BacklinkGroup {
  documentId: string;
  name: string;
  relativePath: string;
  references: Backlink[];
}

/**
 * One group per source, in the order of each source's first backlink, each
 * holding its references in the order received. With the back end's order
 * (by source path, then line) the groups come sorted by path.
 */
export function groupBacklinksBySource(backlinks: readonly Backlink[]): BacklinkGroup[] {
  const groups = new Map<string, BacklinkGroup>();
  for (const backlink of backlinks) {
    let group = groups.get(backlink.sourceDocumentId);
    if (!group) {
      group = {
        documentId: backlink.sourceDocumentId,
        name: backlink.sourceName,
        relativePath: backlink.sourceRelativePath,
        references: [],
      };
      groups.set(backlink.sourceDocumentId, group);
    }
    group.references.push(backlink);
  }
  return [...groups.values()];
}
