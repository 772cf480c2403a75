import { afterEach, describe, expect, it } from 'vitest';

import { DiagramQueue } from './diagramQueue';

/** Tasks posted by the queue, run one at a time by the test. */
function taskList() {
  const tasks: Array<() => void> = [];
  return {
    post: (callback: () => void) => tasks.push(callback),
    get waiting() {
      return tasks.length;
    },
    /** Runs the oldest task and lets its promise chain settle, as the end of a task would. */
    async runOne() {
      const task = tasks.shift();
      if (!task) throw new Error('no task posted');
      task();
      for (let turn = 0; turn < 10; turn += 1) await Promise.resolve();
    },
    async runAll() {
      while (tasks.length > 0) await this.runOne();
    },
  };
}

function diagramElement(name: string): HTMLElement {
  const element = document.createElement('div');
  element.dataset.name = name;
  document.body.appendChild(element);
  return element;
}

afterEach(() => {
  document.body.textContent = '';
});

describe('DiagramQueue', () => {
  it('draws one diagram per task, the next only after the last one settled', async () => {
    const tasks = taskList();
    const queue = new DiagramQueue(tasks.post, () => 0);
    const started: string[] = [];
    const finishes: Array<() => void> = [];
    for (const name of ['a', 'b', 'c']) {
      queue.add({
        element: diagramElement(name),
        run: () => {
          started.push(name);
          return new Promise<void>((resolve) => finishes.push(resolve));
        },
      });
    }
    expect(tasks.waiting).toBe(1);
    await tasks.runOne();
    expect(started).toEqual(['a']);
    // Still drawing: nothing else is posted, however often the queue is woken.
    queue.wake();
    expect(tasks.waiting).toBe(0);
    finishes[0]();
    await Promise.resolve();
    expect(started).toEqual(['a']);
    expect(tasks.waiting).toBe(1);
    await tasks.runOne();
    expect(started).toEqual(['a', 'b']);
    finishes[1]();
    await tasks.runAll();
    finishes[2]?.();
    await tasks.runAll();
    expect(started).toEqual(['a', 'b', 'c']);
    expect(queue.size).toBe(0);
  });

  it('takes the diagram nearest the view first, measured again before every turn', async () => {
    const tasks = taskList();
    const distances = new Map<string, number>([
      ['far below', 3000],
      ['on screen', 0],
      ['just above', 200],
      ['below', 900],
    ]);
    const queue = new DiagramQueue(tasks.post, (element) => distances.get((element as HTMLElement).dataset.name!)!);
    const order: string[] = [];
    for (const name of distances.keys()) {
      queue.add({ element: diagramElement(name), run: async () => void order.push(name) });
    }
    await tasks.runOne();
    await tasks.runOne();
    expect(order).toEqual(['on screen', 'just above']);
    // The view moved down to the far end.
    distances.set('far below', 0);
    distances.set('below', 2100);
    await tasks.runAll();
    expect(order).toEqual(['on screen', 'just above', 'far below', 'below']);
  });

  it('drops a diagram that left and passes over one whose box gave up its markup until it is back', async () => {
    const tasks = taskList();
    const queue = new DiagramQueue(tasks.post, () => 0);
    const order: string[] = [];
    const gone = diagramElement('gone');
    const emptied = diagramElement('emptied');
    const leave = queue.add({ element: gone, run: async () => void order.push('gone') });
    queue.add({ element: emptied, run: async () => void order.push('emptied') });
    queue.add({ element: diagramElement('shown'), run: async () => void order.push('shown') });
    leave();
    emptied.remove();
    await tasks.runAll();
    expect(order).toEqual(['shown']);
    expect(queue.size).toBe(1);

    document.body.appendChild(emptied);
    queue.wake();
    await tasks.runAll();
    expect(order).toEqual(['shown', 'emptied']);
  });

  it('moves on after a job that throws', async () => {
    const tasks = taskList();
    const queue = new DiagramQueue(tasks.post, () => 0);
    const order: string[] = [];
    queue.add({ element: diagramElement('a'), run: () => Promise.reject(new Error('broken')) });
    queue.add({ element: diagramElement('b'), run: async () => void order.push('b') });
    await tasks.runAll();
    expect(order).toEqual(['b']);
  });
});
