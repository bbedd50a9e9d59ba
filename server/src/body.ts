import type http from 'node:http';

export class BodyTooLargeError extends Error {
  constructor(readonly limit: number) {
    super(`REQUEST_TOO_LARGE: the request body exceeds ${limit} bytes`);
  }
}

/**
 * Reads a request body up to `limit` bytes. A larger body is read to its end
 * and discarded (so the client gets the answer instead of a reset), then the
 * promise fails with BodyTooLargeError; past 16 times the limit the
 * connection is cut.
 */
export function readBody(req: http.IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] ?? NaN);
    let size = 0;
    let tooLarge = declared > limit;
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) tooLarge = true;
      if (size > limit * 16) {
        req.destroy();
        reject(new BodyTooLargeError(limit));
        return;
      }
      if (!tooLarge) chunks.push(chunk);
    });
    req.on('end', () => (tooLarge ? reject(new BodyTooLargeError(limit)) : resolve(Buffer.concat(chunks))));
    req.on('error', reject);
  });
}
