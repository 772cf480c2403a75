// Display maths as authors write it: `$$` may close a formula at the end of
// its last line, and `$$…$$` alone on a line is a formula of one line (the
// rules are in mathLines.ts). The maths extension's own display construct
// closes only at a line of `$$` alone, so a formula closed at the end of a
// line ran on to the end of its container and took the prose after it.
//
// This construct takes the place of that one and speaks its tokens, so the
// maths extension's tree builder makes the same `math` node of it, and inline
// maths is left as it was.
import type { Code, Construct, Effects, Extension, State, TokenizeContext, TokenType } from 'micromark-util-types';
import type { Processor } from 'unified';

import { classifyMathOpening, closesMathBlock, MathLineScan, type MathCloser, type MathLineScanResult } from './mathLines';

// The maths extension's token types, which its tree builder reads.
declare module 'micromark-util-types' {
  interface TokenTypeMap {
    mathFlow: 'mathFlow';
    mathFlowFence: 'mathFlowFence';
    mathFlowFenceSequence: 'mathFlowFenceSequence';
    mathFlowValue: 'mathFlowValue';
  }
}

const DOLLAR = 0x24;

function isLineEnd(code: Code): boolean {
  return code === null || code < -2;
}

function isSpace(code: Code): boolean {
  return code === -2 || code === -1 || code === 0x20;
}

/** Runs `next` once a line's codes have been scanned; what it found is `result()`. */
function lineScanner() {
  let found: MathLineScanResult = { inner: false, closer: null };
  const construct: Construct = {
    partial: true,
    tokenize(effects: Effects, ok: State): State {
      const scan = new MathLineScan();
      const finish = (code: Code) => {
        found = scan.finish();
        return ok(code);
      };
      const inside: State = (code) => {
        if (isLineEnd(code)) {
          effects.exit('mathFlowValue');
          return finish(code);
        }
        scan.feed(code as number);
        effects.consume(code);
        return inside;
      };
      return (code) => {
        if (isLineEnd(code)) return finish(code);
        effects.enter('mathFlowValue');
        return inside(code);
      };
    },
  };
  return { construct, result: () => found };
}

function tokenizeDisplayMath(this: TokenizeContext, effects: Effects, ok: State, nok: State): State {
  const self = this;
  const tail = self.events[self.events.length - 1];
  const initialSize = tail && tail[1].type === 'linePrefix' ? tail[2].sliceSerialize(tail[1], true).length : 0;
  const scanner = lineScanner();
  const nonLazy: Construct = { tokenize: tokenizeNonLazyContinuation, partial: true };
  let sizeOpen = 0;
  // Codes read on the current line, counted as the scan counts them.
  let position = 0;
  let closer: MathCloser | null = null;

  // Content lines lose as much indentation as the opening line had.
  const prefix = tokenWhile('linePrefix', (code) => isSpace(code) && position < initialSize, lineText);
  return start;

  function start(code: Code): State | undefined {
    effects.enter('mathFlow');
    effects.enter('mathFlowFence');
    effects.enter('mathFlowFenceSequence');
    return sequenceOpen(code);
  }

  function sequenceOpen(code: Code): State | undefined {
    if (code === DOLLAR) {
      effects.consume(code);
      sizeOpen += 1;
      return sequenceOpen;
    }
    if (sizeOpen < 2) return nok(code);
    effects.exit('mathFlowFenceSequence');
    return effects.check(scanner.construct, openingScanned, nok)(code);
  }

  function openingScanned(code: Code): State | undefined {
    const rest = scanner.result();
    const opening = classifyMathOpening(sizeOpen, rest);
    if (opening === 'none') return nok(code);
    // The tree builder starts collecting the formula when the opening fence ends.
    effects.exit('mathFlowFence');
    if (self.interrupt) return ok(code);
    position = 0;
    closer = opening === 'line' ? rest.closer : null;
    return tokenWhile('whitespace', isSpace, lineText)(code);
  }

  /**
   * Reads codes as one token of `type` for as long as `more` holds (no token
   * at all when it holds for none), then goes on with `next`. Counts them in
   * `position`, as the line scan counted them.
   */
  function tokenWhile(type: TokenType, more: (code: Code) => boolean, next: State): State {
    const inside: State = (code) => {
      if (more(code)) {
        effects.consume(code);
        position += 1;
        return inside;
      }
      effects.exit(type);
      return next(code);
    };
    return (code) => {
      if (!more(code)) return next(code);
      effects.enter(type);
      return inside(code);
    };
  }

  /** The rest of a closing line: the formula's last line, then the closing run. */
  function valueUpTo(run: MathCloser): State {
    const closeFence: State = (code) => {
      effects.exit('mathFlowFence');
      return after(code);
    };
    const trailing = tokenWhile('whitespace', isSpace, closeFence);
    const sequence = tokenWhile('mathFlowFenceSequence', () => position < run.start + run.length, trailing);
    const fence: State = (code) => {
      effects.enter('mathFlowFence');
      return sequence(code);
    };
    const gap = tokenWhile('whitespace', () => position < run.start, fence);
    return tokenWhile('mathFlowValue', () => position < run.valueEnd, gap);
  }

  function lineEnded(code: Code): State | undefined {
    if (code === null) return after(code);
    return effects.attempt(nonLazy, lineStart, after)(code);
  }

  /** At the start of a line inside the formula: scan it, then read it as content or as the closing line. */
  function lineStart(code: Code): State | undefined {
    return effects.check(scanner.construct, lineScanned, after)(code);
  }

  function lineScanned(code: Code): State | undefined {
    const line = scanner.result();
    position = 0;
    closer = closesMathBlock(sizeOpen, line) ? line.closer : null;
    return prefix(code);
  }

  /** The formula's text on this line, up to the closing run if the line has one. */
  function lineText(code: Code): State | undefined {
    if (closer !== null) return valueUpTo(closer)(code);
    if (isLineEnd(code)) return lineEnded(code);
    effects.enter('mathFlowValue');
    return contentChunk(code);
  }

  function contentChunk(code: Code): State | undefined {
    if (isLineEnd(code)) {
      effects.exit('mathFlowValue');
      return lineEnded(code);
    }
    effects.consume(code);
    return contentChunk;
  }

  function after(code: Code): State | undefined {
    effects.exit('mathFlow');
    return ok(code);
  }
}

/** Goes on to the next line unless the containers around the formula do not continue there. */
function tokenizeNonLazyContinuation(this: TokenizeContext, effects: Effects, ok: State, nok: State): State {
  const self = this;
  return (code) => {
    if (code === null) return ok(code);
    effects.enter('lineEnding');
    effects.consume(code);
    effects.exit('lineEnding');
    return (next) => (self.parser.lazy[self.now().line] ? nok(next) : ok(next));
  };
}

const displayMath: Construct = { name: 'displayMath', tokenize: tokenizeDisplayMath, concrete: true };

/** The reader's extension: this construct for display maths, in place of the maths extension's. */
export const displayMathSyntax: Extension = {
  flow: { [DOLLAR]: displayMath },
  disable: { null: ['mathFlow'] },
};

/** Reads display maths by the rules above; goes after remark-math, whose tree builder it relies on. */
export default function remarkDisplayMath(this: Processor) {
  (this.data().micromarkExtensions ??= []).push(displayMathSyntax);
}
