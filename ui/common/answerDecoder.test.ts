import { describe, expect, it } from 'vitest';
import { answerDiffer, createAnswerDecoder, DECODER_CLOSED_MESSAGE, type DecodeReply, type DecodeRequest, type DecoderWorker } from './answerDecoder';

/** A worker on the other side of a structured clone, as the page's real one is; answers when told to. */
class FakeWorker implements DecoderWorker {
  onmessage: ((event: MessageEvent<DecodeReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  readonly inbox: DecodeRequest[] = [];
  terminated = false;
  private readonly differ = answerDiffer();

  postMessage(request: DecodeRequest): void {
    this.inbox.push(structuredClone(request));
  }

  terminate(): void {
    this.terminated = true;
  }

  /** Answers the oldest request, as the worker's script does. */
  answerNext(): void {
    const { id, text } = this.inbox.shift()!;
    let reply: DecodeReply;
    try {
      reply = { id, patch: this.differ(text) };
    } catch (error) {
      reply = { id, failure: (error as Error).message };
    }
    this.onmessage?.(new MessageEvent('message', { data: structuredClone(reply) }));
  }
}

const answer = (trades: number[], marketDate = '2025-03-10') =>
  JSON.stringify({ bots: [{ id: 'v2', trades: trades.map((id) => ({ id, side: 'BUY', price: 5700 + id })) }, { id: 'm1', trades: [] }], marketDate });

type Decoded = { bots: { id: string; trades: { id: number }[] }[]; marketDate: string };

const ways: [string, () => { decoder: ReturnType<typeof createAnswerDecoder>; settle: () => void }][] = [
  ['on the page\'s thread', () => ({ decoder: createAnswerDecoder(null), settle: () => undefined })],
  ['in a worker', () => {
    const worker = new FakeWorker();
    return { decoder: createAnswerDecoder(() => worker), settle: () => { while (worker.inbox.length > 0) worker.answerNext(); } };
  }],
  ['where the worker may not start', () => ({
    decoder: createAnswerDecoder(() => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    }),
    settle: () => undefined,
  })],
];

describe.each(ways)('decoding answers %s', (_way, start) => {
  it('decodes each answer whole, sharing with the previous one what it left unchanged', async () => {
    const { decoder, settle } = start();
    const first = decoder.decode(answer([1, 2, 3]));
    settle();
    const held = (await first) as Decoded;
    expect(held).toEqual(JSON.parse(answer([1, 2, 3])));

    const second = decoder.decode(answer([4, 1, 2]));
    settle();
    const next = (await second) as Decoded;
    expect(next).toEqual(JSON.parse(answer([4, 1, 2])));
    expect(next.bots[1]).toBe(held.bots[1]);
    expect(next.bots[0]!.trades[1]).toBe(held.bots[0]!.trades[0]);
    expect(next.bots[0]!.trades[2]).toBe(held.bots[0]!.trades[1]);
  });

  it('refuses text that is not JSON and goes on from the last answer decoded', async () => {
    const { decoder, settle } = start();
    const first = decoder.decode(answer([1, 2]));
    const broken = decoder.decode('{"bots": [');
    const third = decoder.decode(answer([1, 2], '2025-03-11'));
    settle();
    const held = (await first) as Decoded;
    await expect(broken).rejects.toBeInstanceOf(SyntaxError);
    const next = (await third) as Decoded;
    expect(next.marketDate).toBe('2025-03-11');
    expect(next.bots).toBe(held.bots);
  });

  it('refuses every answer once closed', async () => {
    const { decoder } = start();
    const waiting = decoder.decode(answer([1]));
    decoder.close();
    if (_way === 'in a worker') await expect(waiting).rejects.toThrow(DECODER_CLOSED_MESSAGE);
    await expect(decoder.decode(answer([1]))).rejects.toThrow(DECODER_CLOSED_MESSAGE);
  });
});

describe('a worker that fails', () => {
  it('hands the answers it held, in order, and every later one to the page\'s thread', async () => {
    const worker = new FakeWorker();
    const decoder = createAnswerDecoder(() => worker);
    const first = decoder.decode(answer([1, 2]));
    worker.answerNext();
    const held = (await first) as Decoded;
    const second = decoder.decode(answer([3, 1, 2]));
    const third = decoder.decode(answer([4, 3, 1]));
    worker.onerror?.(new ErrorEvent('error'));

    expect(worker.terminated).toBe(true);
    const afterSecond = (await second) as Decoded;
    const afterThird = (await third) as Decoded;
    expect(afterSecond).toEqual(JSON.parse(answer([3, 1, 2])));
    expect(afterThird).toEqual(JSON.parse(answer([4, 3, 1])));
    expect(afterSecond.bots[0]!.trades[1]).toBe(held.bots[0]!.trades[0]);
    expect(afterThird.bots[0]!.trades[1]).toBe(afterSecond.bots[0]!.trades[0]);
    expect((await decoder.decode(answer([4, 3, 1]))) as Decoded).toBe(afterThird);
    expect(worker.inbox.length).toBe(2);
  });
});
