// Shows whether the bridge answers: an unknown command must come back rejected with its text.
const line = document.getElementById('bridge');
const handler = window.webkit?.messageHandlers?.vellumora;
const ask = handler
  ? handler.postMessage({ cmd: 'placeholder_ping', args: {} }).then(() => 'resolved', (e) => JSON.parse(e.message))
  : fetch('api/invoke/placeholder_ping', { method: 'POST', body: '{}' }).then((r) => r.json());
ask.then(
  (answer) => { line.textContent = `Bridge: ${handler ? 'web view' : 'browser mode'} — ${answer}`; },
  (e) => { line.textContent = `Bridge: unavailable (${e})`; },
);
