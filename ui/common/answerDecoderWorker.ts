/** The answer decoder's worker: parses each answer and sends back what changed since the one before. */
import { answerDiffer, type DecodeReply, type DecodeRequest } from './answerDecoder';

const scope = globalThis as unknown as {
  onmessage: ((event: { data: DecodeRequest }) => void) | null;
  postMessage(reply: DecodeReply): void;
};
const differ = answerDiffer();

scope.onmessage = ({ data: { id, text } }) => {
  try {
    scope.postMessage({ id, patch: differ(text) });
  } catch (error) {
    scope.postMessage({ id, failure: error instanceof Error ? error.message : String(error) });
  }
};
