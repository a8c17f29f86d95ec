#!/usr/bin/env bash
# Prints, one argument a line, the command that systemd runs for a unit's ExecStart=, with the
# variables of an environment file put in as systemd puts them: a word that is $NAME alone becomes
# the value's words, split at white space; ${NAME} inside a word is the whole value. Only the forms
# our unit and options file use are understood; anything else is refused rather than guessed.
#
#   packaging/unit-command.sh UNIT ENVIRONMENT_FILE
set -euo pipefail
unit=$1
environment=$2
declare -A values=()

while IFS= read -r line || [[ -n $line ]]; do
  line="${line#"${line%%[![:space:]]*}"}"
  [[ -z $line || $line == '#'* || $line == ';'* ]] && continue
  if [[ ! $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]]; then
    echo "unit-command: $environment: not an assignment: $line" >&2
    exit 2
  fi
  name=${BASH_REMATCH[1]}
  value=${BASH_REMATCH[2]}
  value="${value%"${value##*[![:space:]]}"}"
  if [[ $value =~ ^\"([^\"\\]*)\"$ || $value =~ ^\'([^\']*)\'$ ]]; then
    value=${BASH_REMATCH[1]}
  elif [[ $value == *[\"\'\\]* ]]; then
    echo "unit-command: $environment: quoting this script does not read: $line" >&2
    exit 2
  fi
  values[$name]=$value
done <"$environment"

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[[ $(grep -c '^ExecStart=' "$unit") -eq 1 ]] || { echo "unit-command: $unit: not one ExecStart=" >&2; exit 2; }
[[ $exec_start != *[\"\'\\]* ]] || { echo "unit-command: $unit: quoting this script does not read" >&2; exit 2; }
read -r -a words <<<"$exec_start"
for word in "${words[@]}"; do
  if [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
    read -r -a split <<<"${values[${BASH_REMATCH[1]}]:-}"
    [[ ${#split[@]} -eq 0 ]] || printf '%s\n' "${split[@]}"
  else
    while [[ $word =~ \$\{([A-Za-z_][A-Za-z0-9_]*)\} ]]; do
      word=${word//"${BASH_REMATCH[0]}"/"${values[${BASH_REMATCH[1]}]:-}"}
    done
    printf '%s\n' "$word"
  fi
done
