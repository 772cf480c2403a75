import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { CalloutContribution } from '../ipc/types';
import { Callout } from './Callout';

afterEach(cleanup);

describe('Callout', () => {
  it('sets its colour as one custom property and shows icon, title and content', () => {
    const definition: CalloutContribution = { id: 'tip', label: 'Tip', icon: 'warning', color: [16, 185, 0] };
    const { container } = render(
      <Callout definition={definition} title="Remember">
        <p>Body</p>
      </Callout>,
    );
    const aside = container.querySelector('aside')!;
    expect(aside.className).toBe('markdown-callout');
    expect(aside.dataset.callout).toBe('tip');
    expect(aside.style.getPropertyValue('--callout-color')).toBe('16 185 0');
    expect(aside.getAttribute('style')).toBe('--callout-color: 16 185 0;');
    const title = aside.querySelector('.markdown-callout-title')!;
    expect(title.querySelector('svg.lucide-triangle-alert')?.getAttribute('width')).toBe('15');
    expect(title.querySelector('span')!.textContent).toBe('Remember');
    expect(aside.querySelector('.markdown-callout-content')!.innerHTML).toBe('<p>Body</p>');
  });
});
