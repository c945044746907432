/**
 * Decoding answers from their JSON text, each sharing with the one before it every part it left
 * unchanged. In a worker, the parsing and comparing leave the page's thread: the worker keeps its own
 * copy of the previous answer and sends back only a patch (`shareUnchanged`), which is applied here.
 */
import { applyAnswerPatch, diffAnswer, type AnswerPatch } from './shareUnchanged';

export interface AnswerDecoder {
  /** The answer `text` decodes to; rejects with a SyntaxError for text that is not JSON. */
  decode(text: string): Promise<unknown>;
  /** Stops decoding; answers still being decoded are refused. */
  close(): void;
}

export interface DecodeRequest {
  id: number;
  text: string;
}

export type DecodeReply = { id: number; patch: AnswerPatch } | { id: number; failure: string };

/** The parts of a worker the decoder uses. */
export interface DecoderWorker {
  postMessage(request: DecodeRequest): void;
  onmessage: ((event: MessageEvent<DecodeReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

export const DECODER_CLOSED_MESSAGE = 'The answer decoder was closed';

/** Parses each text and describes it as a patch against the previous one parsed, starting from `previous`. */
export function answerDiffer(previous: unknown = null): (text: string) => AnswerPatch {
  return (text) => {
    const next: unknown = JSON.parse(text);
    const patch = diffAnswer(previous, next);
    previous = next;
    return patch;
  };
}

/**
 * Decodes in the worker that `startWorker` starts, or on the page's thread when none starts. A worker
 * that fails hands the answers it still held, and all later ones, to the page's thread.
 */
export function createAnswerDecoder(startWorker: (() => DecoderWorker) | null): AnswerDecoder {
  // The last answer decoded, as the page holds it; each patch applies to it.
  let decoded: unknown = null;
  let onThisThread: ((text: string) => AnswerPatch) | null = null;
  const pending = new Map<number, { text: string; resolve: (value: unknown) => void; reject: (reason: unknown) => void }>();
  let lastId = 0;
  let closed = false;

  const take = (patch: AnswerPatch): unknown => (decoded = applyAnswerPatch(decoded, patch));
  const decodeHere = (text: string): unknown => {
    onThisThread ??= answerDiffer(decoded);
    return take(onThisThread(text));
  };

  let worker: DecoderWorker | null = null;
  try {
    worker = startWorker?.() ?? null;
  } catch {
    // A page that may not start workers decodes on its own thread.
  }
  const fallBack = () => {
    worker?.terminate();
    worker = null;
    // In the order they were sent, as the worker would have answered them.
    for (const [id, { text, resolve, reject }] of pending) {
      pending.delete(id);
      try {
        resolve(decodeHere(text));
      } catch (error) {
        reject(error);
      }
    }
  };
  if (worker !== null) {
    // The worker answers in the order it was asked, so each patch follows the one before it.
    worker.onmessage = ({ data }) => {
      const waiting = pending.get(data.id);
      if (waiting === undefined) return;
      pending.delete(data.id);
      if ('patch' in data) waiting.resolve(take(data.patch));
      else waiting.reject(new SyntaxError(data.failure));
    };
    worker.onerror = fallBack;
  }

  return {
    decode(text) {
      if (closed) return Promise.reject(new Error(DECODER_CLOSED_MESSAGE));
      if (worker === null) {
        try {
          return Promise.resolve(decodeHere(text));
        } catch (error) {
          return Promise.reject(error);
        }
      }
      lastId += 1;
      const id = lastId;
      const answer = new Promise<unknown>((resolve, reject) => pending.set(id, { text, resolve, reject }));
      worker.postMessage({ id, text });
      return answer;
    },
    close() {
      closed = true;
      worker?.terminate();
      worker = null;
      for (const { reject } of pending.values()) reject(new Error(DECODER_CLOSED_MESSAGE));
      pending.clear();
    },
  };
}
