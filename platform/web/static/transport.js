// Talking to the server: JSON calls with the session's token, one action at a time in
// the order the user made them, and file uploads.

export const session = {
  csrf: null,
  // The last of the worker's messages this page has (the events' "seq"), and a number that
  // changes with every sign-in and sign-out, so an answer from before is not taken.
  received: 0,
  generation: 0,
  // Takes an answer {"seq":S,"messages":[…]} from the poll or from an action.
  take: () => {},
};

export async function api(method, path, body) {
  const headers = {};
  if (session.csrf) headers['X-CSRF-Token'] = session.csrf;
  const init = { method, headers, credentials: 'same-origin', cache: 'no-store' };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  let data = null;
  try {
    data = await response.json();
  } catch {
    data = null;
  }
  return { status: response.status, data };
}

let chain = Promise.resolve(true);
let pending = 0;
// Every action is numbered in the order sent; the server says which number it has carried
// out ("done"), so an update can be told apart from what the user did after it. The count
// starts from the clock so that a reloaded page goes on above its old numbers.
let seq = Date.now();

// The number the next action will carry.
export function nextSeq() {
  return seq + 1;
}
const busyListeners = new Set();
let onSignedOut = () => {};

export function whenSignedOut(fn) {
  onSignedOut = fn;
}

export function onBusy(fn) {
  busyListeners.add(fn);
}

function busyChanged() {
  for (const fn of busyListeners) fn(pending > 0);
}

// Sends one action; actions leave in the order they were made. The server answers once
// the program has carried it out, with what it sent meanwhile (the poll does not bring
// those again). Resolves to true when the server took it.
export function sendAction(action) {
  pending += 1;
  busyChanged();
  seq += 1;
  const numbered = { ...action, seq };
  chain = chain.then(async () => {
    try {
      const generation = session.generation;
      const answer = await api('POST', `/api/action?after=${session.received}`, numbered);
      if (answer.status === 401) onSignedOut('Your session has ended. Please sign in again.');
      if (answer.status === 200 && answer.data && generation === session.generation) session.take(answer.data);
      return answer.status === 200 || answer.status === 202;
    } catch {
      return false;
    } finally {
      pending -= 1;
      busyChanged();
    }
  });
  return chain;
}

// Uploads files into one folder of the session; resolves to their references ("F/N"),
// or throws with a message for the user.
export async function uploadFiles(files) {
  const refs = [];
  let folder = '';
  for (const file of files) {
    const params = new URLSearchParams({ name: file.name });
    if (folder) params.set('folder', folder);
    const response = await fetch(`/api/upload?${params}`, {
      method: 'POST',
      credentials: 'same-origin',
      cache: 'no-store',
      headers: { 'Content-Type': 'application/octet-stream', 'X-CSRF-Token': session.csrf ?? '' },
      body: file,
    });
    let data = null;
    try {
      data = await response.json();
    } catch {
      data = null;
    }
    if (response.status !== 201 || !data) {
      throw new Error(data?.error ?? `The file ${file.name} could not be sent (${response.status}).`);
    }
    folder = data.folder;
    refs.push(data.file);
  }
  return refs;
}
