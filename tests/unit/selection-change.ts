// Browsers announce a change of the selection in a task of its own. The DOM emulation announces
// it inside the call that changed the selection, so a focused editor that sets the selection in
// its update would hear of it inside that update and update again; here it comes later, as in a
// browser.
if (typeof document !== 'undefined') {
  const dispatch = document.dispatchEvent.bind(document);
  const later = new WeakSet<Event>();
  document.dispatchEvent = (event: Event): boolean => {
    if (event.type !== 'selectionchange' || later.has(event)) return dispatch(event);
    later.add(event);
    setTimeout(() => dispatch(event));
    return true;
  };
}
