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
  // The seconds to wait before asking again, when the server said (a busy server's 503).
  const retryAfter = Number(response.headers.get('Retry-After')) || 0;
  return { status: response.status, data, retryAfter };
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
let onActionLost = () => {};
let lostShown = false;

export function whenSignedOut(fn) {
  onSignedOut = fn;
}

// `fn(text)`: an action the server could not take however often it was sent, and the text
// telling the user; `fn('')` once a later one was taken.
export function whenActionLost(fn) {
  onActionLost = fn;
}

// A server too busy to take an action (503: no room for its body just now) says how long to
// wait: the action is sent again after that, in its place before those that follow, up to
// this many times in all.
const kTries = 4;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
      let answer = await api('POST', `/api/action?after=${session.received}`, numbered);
      for (let tries = 1; answer.status === 503 && tries < kTries && generation === session.generation; tries += 1) {
        await sleep(Math.min(Math.max(answer.retryAfter, 1), 10) * 1000);
        answer = await api('POST', `/api/action?after=${session.received}`, numbered);
      }
      if (answer.status === 401) onSignedOut('Your session has ended. Please sign in again.');
      if (answer.status === 200 && answer.data && generation === session.generation) session.take(answer.data);
      const taken = answer.status === 200 || answer.status === 202;
      if (answer.status === 503 && generation === session.generation) {
        lostShown = true;
        onActionLost('The server is too busy to take what you just did, so it was not done. Please do it again.');
      } else if (taken && lostShown) {
        lostShown = false;
        onActionLost('');
      }
      return taken;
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
