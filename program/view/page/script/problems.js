// What the page shows when its script fails: a line above the trace, and a
// count in the body's data for the browser test.

const body = document.body;
let scriptErrors = 0;

function countError(reason) {
  scriptErrors += 1;
  body.dataset.errors = String(scriptErrors);
  const problem = document.getElementById('problem');
  problem.hidden = false;
  problem.textContent = 'The page hit a problem: ' + reason;
}
window.addEventListener('error', (event) => countError(event.message));
window.addEventListener('unhandledrejection', (event) => countError(String(event.reason)));
