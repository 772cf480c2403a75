import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DocumentErrorBoundary } from './DocumentErrorBoundary';

afterEach(cleanup);

function Overflowing(): never {
  throw new RangeError('Maximum call stack size exceeded');
}

describe('DocumentErrorBoundary', () => {
  it('shows the document name and a short message in place of a view that failed, leaving its siblings', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      render(
        <div>
          <nav>tree</nav>
          <DocumentErrorBoundary documentName="deep.md">
            <Overflowing />
          </DocumentErrorBoundary>
        </div>,
      );
      const alert = screen.getByRole('alert');
      expect(alert.textContent).toBe('deep.md无法显示此文档：渲染时出错。');
      expect(screen.getByRole('navigation').textContent).toBe('tree');
    } finally {
      error.mockRestore();
    }
  });

  it('renders its children while they render', () => {
    render(
      <DocumentErrorBoundary documentName="fine.md">
        <p>content</p>
      </DocumentErrorBoundary>,
    );
    expect(screen.getByText('content')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
