// The page side of the native bridge: one call per command, answered by the core with
// {ok: value} or {err: text}. A rejection always carries the core's text.
function bridge() {
  const handler = globalThis.webkit?.messageHandlers?.velmorant;
  if (!handler) throw 'the native bridge is not available';
  return handler;
}

export async function invoke(cmd, args = {}) {
  const reply = await bridge().postMessage({ cmd, args: args ?? {} });
  const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (answer && Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
  return answer?.ok ?? null;
}
