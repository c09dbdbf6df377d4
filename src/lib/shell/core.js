// The page side of the native bridge: one call per command, answered by the core with
// {ok: value} or {err: text}. A rejection always carries the core's text. Every message carries
// the key the core hands to this page alone at each start; it is taken out of reach at once.
const bridgeKey = globalThis.__velmorantBridgeKey;
delete globalThis.__velmorantBridgeKey;

// The core reads no message nested deeper than its parser does, and refuses it with this text.
// The page refuses such a message itself: WebKit does not carry one nested some tens of thousands
// of levels deep at all, and its promise would never settle.
const MAX_DEPTH = 256;
const TOO_DEEP = `malformed command message: nested deeper than ${MAX_DEPTH} levels`;

// Whether the message {cmd, args, key} is nested deeper than MAX_DEPTH: the message itself is the
// first level, its arguments the second.
function tooDeep(args) {
  const todo = [[args, 2]];
  while (todo.length) {
    const [value, level] = todo.pop();
    if (level > MAX_DEPTH) return true;
    if (ArrayBuffer.isView(value)) continue;
    for (const child of Array.isArray(value) ? value : Object.values(value))
      if (child !== null && typeof child === 'object') todo.push([child, level + 1]);
  }
  return false;
}

function bridge() {
  const handler = globalThis.webkit?.messageHandlers?.velmorant;
  if (!handler) throw 'the native bridge is not available';
  return handler;
}

export async function invoke(cmd, args = {}) {
  args ??= {};
  if (typeof args === 'object' && tooDeep(args)) throw TOO_DEEP;
  const reply = await bridge().postMessage({ cmd, args, key: bridgeKey });
  const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (answer && Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
  return answer?.ok ?? null;
}
