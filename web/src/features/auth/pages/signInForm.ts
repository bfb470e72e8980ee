// The sign-in form's two fields, without a form library (the sign-in page is the start page):
// uncontrolled inputs read on submit; the rules run on submit and, after the first submit, again on
// each change; a refused submit focuses the first field with a problem; what was typed survives the
// fields being unmounted (the second-factor step and back).
import { useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { loginProblems, type LoginFields } from './forms';

type Name = keyof LoginFields;
const NAMES: readonly Name[] = ['email', 'password'];

export function useSignInForm(defaults: LoginFields) {
  const inputs = useRef<Partial<Record<Name, HTMLInputElement>>>({});
  const kept = useRef<LoginFields>({ ...defaults });
  const submitted = useRef(false);
  const [errors, setErrors] = useState<Partial<Record<Name, string>>>({});
  const [isSubmitting, setSubmitting] = useState(false);

  const values = (): LoginFields => ({
    email: inputs.current.email?.value ?? kept.current.email,
    password: inputs.current.password?.value ?? kept.current.password,
  });

  const register = (name: Name) => ({
    name,
    defaultValue: kept.current[name],
    ref: (element: HTMLInputElement | null) => {
      if (element) inputs.current[name] = element;
      else delete inputs.current[name];
    },
    onChange: (event: ChangeEvent<HTMLInputElement>) => {
      kept.current[name] = event.target.value;
      if (!submitted.current) return;
      const problem = loginProblems(values())[name];
      setErrors((now) => (now[name] === problem ? now : { ...now, [name]: problem }));
    },
  });

  const handleSubmit = (onValid: (fields: LoginFields) => Promise<void>) => async (event?: FormEvent) => {
    event?.preventDefault();
    submitted.current = true;
    const fields = values();
    const problems = loginProblems(fields);
    setErrors(problems);
    const first = NAMES.find((name) => problems[name]);
    if (first) {
      inputs.current[first]?.focus();
      return;
    }
    setSubmitting(true);
    try {
      await onValid(fields);
    } finally {
      setSubmitting(false);
    }
  };

  return { register, handleSubmit, errors, isSubmitting };
}
