import { afterAll, beforeAll } from 'vitest';

/**
 * jsdom lays nothing out. For the tests of a list drawn in part, the element
 * marked `data-scroller="true"` is given `viewHeight` as its height, and the
 * list's own first child (the full-height sizer) its scroll height; every
 * other element measures 0. With `scrollTo`, scrolling the scroller moves
 * its offset and tells its listeners, as a laid-out page does.
 */
export function fakeScrollerLayout(viewHeight: number, { scrollTo = false } = {}): void {
  const descriptors = {
    clientHeight: Object.getOwnPropertyDescriptor(Element.prototype, 'clientHeight')!,
    scrollHeight: Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight')!,
  };
  const scrollToBefore = HTMLElement.prototype.scrollTo;
  beforeAll(() => {
    Object.defineProperty(Element.prototype, 'clientHeight', {
      configurable: true,
      get(this: HTMLElement) {
        return this.dataset.scroller === 'true' ? viewHeight : 0;
      },
    });
    Object.defineProperty(Element.prototype, 'scrollHeight', {
      configurable: true,
      get(this: HTMLElement) {
        if (this.dataset.scroller !== 'true') return 0;
        return Number.parseFloat((this.firstElementChild as HTMLElement).style.height) || 0;
      },
    });
    if (scrollTo) {
      HTMLElement.prototype.scrollTo = function fakeScrollTo(this: HTMLElement, options?: ScrollToOptions | number) {
        this.scrollTop = typeof options === 'number' ? options : (options?.top ?? 0);
        this.dispatchEvent(new Event('scroll'));
      } as typeof HTMLElement.prototype.scrollTo;
    }
  });
  afterAll(() => {
    Object.defineProperty(Element.prototype, 'clientHeight', descriptors.clientHeight);
    Object.defineProperty(Element.prototype, 'scrollHeight', descriptors.scrollHeight);
    HTMLElement.prototype.scrollTo = scrollToBefore;
  });
}
