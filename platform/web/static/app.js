// The browser side of a session: sign-in, then a long poll for the worker's messages,
// which the window layer (ui.js) draws; the user's actions go back through transport.js.
import { api, session, sendAction, onBusy, whenSignedOut, whenActionLost } from './transport.js';
import * as ui from './ui.js';

const state = {
  haltText: '',
  pollTrouble: false, // the status line tells of the poll's trouble
};

const $ = (id) => document.getElementById(id);

function setStatus(text) {
  $('status').textContent = text;
}

function showSignIn(message = '') {
  session.csrf = null;
  session.generation += 1; // an old poll loop stops, an old action's answer is dropped
  ui.reset();
  $('who').hidden = true;
  $('desktop').hidden = true;
  $('sign-in').hidden = false;
  $('sign-in-error').textContent = state.haltText || message;
  state.haltText = '';
  $('password').value = '';
  setStatus('');
  $('user').focus();
}

// `reloaded`: the session was open before this page (a reload, another tab).
function showSession(user, reloaded) {
  $('user-name').textContent = user;
  $('who').hidden = false;
  $('sign-in').hidden = true;
  $('desktop').hidden = false;
  ui.reset();
  session.received = 0;
  pollEvents(++session.generation);
  // A reloaded page has lost what was on the screen: the worker sends it all again. A new
  // session's first windows come by the poll as they open; asking for them again would hold
  // the menu back until the worker had drawn it twice.
  if (reloaded) sendAction({ resync: true });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The worker's messages in an answer, each shown once and in order: the poll's answer and
// an action's may both carry some (the messages are numbered up to "seq").
function take(data) {
  const first = data.seq - data.messages.length + 1;
  data.messages.forEach((message, i) => {
    if (first + i <= session.received) return;
    session.received = first + i;
    if (message?.type === 'halt') state.haltText = message.text || '';
    try {
      ui.handle(message);
    } catch (e) {
      console.error('cannot show', message, e);
    }
  });
  session.received = Math.max(session.received, data.seq);
}
session.take = take;

async function pollEvents(generation) {
  let failures = 0;
  while (generation === session.generation) {
    let answer;
    try {
      answer = await api('GET', `/api/events?after=${session.received}`);
    } catch {
      failures += 1;
      state.pollTrouble = true;
      setStatus('The server cannot be reached; retrying…');
      await sleep(Math.min(1000 * failures, 10000));
      continue;
    }
    if (generation !== session.generation) return;
    failures = 0;
    if (answer.status === 401) {
      showSignIn('Your session has ended. Please sign in again.');
      return;
    }
    if (answer.status !== 200 || !answer.data) {
      state.pollTrouble = true;
      setStatus(`The server answered ${answer.status}; retrying…`);
      await sleep(2000);
      continue;
    }
    // Only the poll's own trouble is over: a lost action's notice stays until one is taken.
    if (state.pollTrouble) setStatus('');
    state.pollTrouble = false;
    take(answer.data);
    if (answer.data.ended) {
      const ended = answer.data.ended;
      showSignIn(ended === 'signed out' ? 'You have signed out.'
        : ended === 'closed' || ended === 'its page has gone' ? 'The session has closed.'
          : 'The session stopped unexpectedly. Please sign in again.');
      return;
    }
  }
}

async function signIn(event) {
  event.preventDefault();
  const user = $('user').value.trim();
  const password = $('password').value;
  const code = $('code').value.trim();
  $('sign-in-error').textContent = '';
  let answer;
  try {
    answer = await api('POST', '/api/login', code ? { user, password, code } : { user, password });
  } catch {
    $('sign-in-error').textContent = 'The server cannot be reached.';
    return;
  }
  $('password').value = '';
  if (answer.status === 200) {
    $('code').value = '';
    $('sign-in-code').hidden = true;
    session.csrf = answer.data.csrf;
    showSession(answer.data.user, false);
    return;
  }
  $('sign-in-error').textContent = answer.data?.error ?? `Sign-in failed (${answer.status}).`;
  // Held back by others' guesses at the name: a code from the administrator lets this browser in.
  if (answer.data?.code) {
    $('sign-in-code').hidden = false;
    $('sign-in-error').textContent += ' If others keep this name out, the administrator can give you a sign-in code.';
  }
  $('password').focus();
}

// The program closes its windows as its Exit would (one may still ask something); the
// events then say the session has ended.
async function signOut() {
  let answer = null;
  try {
    answer = await api('POST', '/api/logout', {});
  } catch {
    answer = null;
  }
  if (answer?.status === 200) setStatus('Signing out…');
  else showSignIn('You have signed out.');
}

async function start() {
  $('sign-in').addEventListener('submit', signIn);
  $('sign-out').addEventListener('click', signOut);
  whenSignedOut(showSignIn);
  whenActionLost(setStatus);
  let busyTimer = 0;
  onBusy((busy) => {
    clearTimeout(busyTimer);
    if (busy) busyTimer = setTimeout(() => document.body.classList.add('busy'), 400);
    else document.body.classList.remove('busy');
  });
  ui.init($('desktop'), $('dialogs'));
  try {
    const answer = await api('GET', '/api/session');
    if (answer.status === 200) {
      session.csrf = answer.data.csrf;
      showSession(answer.data.user, true);
      return;
    }
  } catch {
    // fall through to the sign-in form
  }
  showSignIn();
}

start();
