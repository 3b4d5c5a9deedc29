// Sent to the page through the test control channel: helpers that call the bridge on the wire,
// as the page's transport does, and watch what the checks need.
(() => {
  const ipc = window.__DREVA_IPC__;
  const state = { afterprint: 0, marker: 'kept' };
  window.addEventListener('afterprint', () => (state.afterprint += 1));
  const call = async (name, args, headers = {}) => {
    const base = { 'Dreva-Token': ipc.token, 'Content-Type': 'application/json' };
    const r = await window.fetch(new URL(ipc.path + name, window.location.href), {
      method: 'POST',
      headers: { ...base, ...headers },
      body: JSON.stringify(args),
    });
    return { status: r.status, text: await r.text() };
  };
  const bytesCall = async (name, args, bytes) => {
    const headers = {
      'Dreva-Token': ipc.token,
      'Content-Type': 'application/octet-stream',
      'Dreva-Args': args,
    };
    const r = await window.fetch(new URL(ipc.path + name, window.location.href), {
      method: 'POST',
      headers,
      body: new Uint8Array(bytes),
    });
    return { status: r.status, text: await r.text() };
  };
  const frameCall = (origin, marker) =>
    new Promise((resolve) => {
      const frame = document.createElement('iframe');
      const onMessage = (e) => {
        if (e.data.ready) frame.contentWindow.postMessage({ token: ipc.token }, '*');
        if (e.data.results) {
          window.removeEventListener('message', onMessage);
          frame.remove();
          resolve(e.data.results);
        }
      };
      window.addEventListener('message', onMessage);
      frame.src = origin + '/frame.html?marker=' + encodeURIComponent(marker);
      document.body.appendChild(frame);
    });
  const clickBlank = (href) => {
    const link = document.createElement('a');
    link.href = href;
    link.target = '_blank';
    link.textContent = href;
    document.body.appendChild(link);
    link.click();
    link.remove();
  };
  window.__e2e = { state, call, bytesCall, frameCall, clickBlank };
  return typeof ipc;
})();
