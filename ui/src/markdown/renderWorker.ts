// The rendering worker: the whole Markdown pipeline runs here, off the page's
// thread, and only finished HTML goes back.
import { createRenderService, type ServiceRequest } from './renderService';

const scope = self as unknown as { postMessage(message: unknown): void; onmessage: ((event: MessageEvent) => void) | null };
const handle = createRenderService((reply) => scope.postMessage(reply));
scope.onmessage = (event: MessageEvent<ServiceRequest>) => handle(event.data);
