// The page side of the native bridge: one call per command, answered by the core with
// {ok: value} or {err: text}. A rejection always carries the core's text. Every message carries
// the key the core hands to this page alone at each start; it is taken out of reach at once.
const bridgeKey = globalThis.__velmorantBridgeKey;
delete globalThis.__velmorantBridgeKey;

function bridge() {
  const handler = globalThis.webkit?.messageHandlers?.velmorant;
  if (!handler) throw 'the native bridge is not available';
  return handler;
}

export async function invoke(cmd, args = {}) {
  const reply = await bridge().postMessage({ cmd, args: args ?? {}, key: bridgeKey });
  const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (answer && Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
  return answer?.ok ?? null;
}
