// The text of a failure as the interface shows it: the core's rejection text as it comes, else
// the error's message, else the value written as text.
export function failureText(error) {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
