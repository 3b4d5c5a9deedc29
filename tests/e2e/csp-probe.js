// Sent to the page through the test control channel: tries the three kinds of script the
// content-security policy forbids. Each would set its flag if it ran.
(() => {
  const probe = { violations: [], inline: false, handler: false, jsurl: false };
  window.__drevaCspProbe = probe;
  document.addEventListener('securitypolicyviolation', (e) => probe.violations.push(e.violatedDirective));
  const script = document.createElement('script');
  script.textContent = 'window.__drevaCspProbe.inline = true;';
  document.body.appendChild(script);
  const button = document.createElement('button');
  button.setAttribute('onclick', 'window.__drevaCspProbe.handler = true');
  document.body.appendChild(button);
  button.click();
  const link = document.createElement('a');
  link.href = 'javascript:window.__drevaCspProbe.jsurl = true';
  document.body.appendChild(link);
  link.click();
  return 'armed';
})();
