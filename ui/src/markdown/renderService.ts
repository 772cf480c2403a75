// The rendering worker's side of the protocol, apart from the worker itself
// so that the page can run it in-process where there is no worker (tests).
import { findHeadingLines, type HeadingLine } from './extractHeadings';
import { renderDocument } from './renderPipeline';
import type { CalloutMarkup, MarkupPart } from './viewMarkup';

export type ServiceRequest =
  | { type: 'render'; id: number; content: string; callouts: readonly CalloutMarkup[] }
  | { type: 'headings'; id: number; content: string }
  | { type: 'cancel'; id: number };

export type ServiceReply =
  | { type: 'part'; id: number; index: number; part: MarkupPart }
  | { type: 'headings'; id: number; entries: HeadingLine[] }
  | { type: 'done'; id: number }
  | { type: 'error'; id: number; message: string };

function errorText(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}

const yieldToMessages = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Handles one request at a time per kind of work: a new request, or a cancel,
 * stops the rendering under way at its next segment, and nothing more is sent
 * for it.
 */
export function createRenderService(post: (reply: ServiceReply) => void) {
  let current = 0;

  async function render(id: number, content: string, callouts: readonly CalloutMarkup[]) {
    current = id;
    let index = 0;
    try {
      await renderDocument(
        { content, callouts },
        (part) => {
          if (current === id) post({ type: 'part', id, index: index++, part });
        },
        async () => {
          await yieldToMessages();
          return current === id;
        },
      );
      if (current === id) post({ type: 'done', id });
    } catch (error) {
      if (current === id) post({ type: 'error', id, message: errorText(error) });
    }
  }

  return function handle(request: ServiceRequest) {
    if (request.type === 'cancel') {
      if (current === request.id) current = 0;
    } else if (request.type === 'render') {
      void render(request.id, request.content, request.callouts);
    } else {
      try {
        post({ type: 'headings', id: request.id, entries: findHeadingLines(request.content) });
      } catch (error) {
        post({ type: 'error', id: request.id, message: errorText(error) });
      }
    }
  };
}
