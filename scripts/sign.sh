#!/usr/bin/env bash
# Signs release files in place with Authenticode (osslsigncode, SHA-256) and verifies them:
#   sign.sh [--url URL] FILE...   (Orvandel.exe before it is packed, the .msi packages after)
# URL is the program's, shown with its name in the signature.
# The key: ORVANDEL_SIGN_PKCS12 names a .p12 file; its password is ORVANDEL_SIGN_PASSWORD, or
# the first line of the file ORVANDEL_SIGN_PASSWORD_FILE names. ORVANDEL_SIGN_TIMESTAMP_URL, when
# given, is the timestamp server; without one the signing time is SOURCE_DATE_EPOCH's, so the
# same key gives the same bytes. The signature is verified against ORVANDEL_SIGN_CAFILE when
# given, else against the certificates the .p12 carries.
# Neither the password nor the key is ever on a command line (other users see those) or in a
# file outside a private temporary folder, which goes at the end. Prints one line a file.
set -euo pipefail
url=()
if [ "${1:-}" = --url ]; then url=(-i "$2"); shift 2; fi
p12=${ORVANDEL_SIGN_PKCS12:?sign: ORVANDEL_SIGN_PKCS12 is not set}
[ -r "$p12" ] || { echo "sign: $p12 cannot be read" >&2; exit 1; }
private=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-sign.XXXXXX")
trap 'rm -rf "$private"' EXIT
umask 077
pass=$private/pass
if [ -n "${ORVANDEL_SIGN_PASSWORD+set}" ]; then
  printf '%s\n' "$ORVANDEL_SIGN_PASSWORD" >"$pass"
elif [ -n "${ORVANDEL_SIGN_PASSWORD_FILE:-}" ]; then
  head -n 1 "$ORVANDEL_SIGN_PASSWORD_FILE" >"$pass"
else
  echo "sign: set ORVANDEL_SIGN_PASSWORD or ORVANDEL_SIGN_PASSWORD_FILE" >&2
  exit 1
fi
cafile=${ORVANDEL_SIGN_CAFILE:-}
if [ -z "$cafile" ]; then
  cafile=$private/certificates.pem
  openssl pkcs12 -in "$p12" -nokeys -passin "file:$pass" -out "$cafile" 2>"$private/openssl.log" ||
    { echo "sign: the certificates of $p12 cannot be read (wrong password?)" >&2; exit 1; }
fi
when=()
if [ -n "${ORVANDEL_SIGN_TIMESTAMP_URL:-}" ]; then
  when=(-ts "$ORVANDEL_SIGN_TIMESTAMP_URL")
else
  when=(-time "${SOURCE_DATE_EPOCH:?sign: SOURCE_DATE_EPOCH is not set}")
fi
for file in "$@"; do
  signed=$private/signed
  rm -f "$signed"
  if ! osslsigncode sign -pkcs12 "$p12" -readpass "$pass" -h sha256 -n Orvandel \
       "${url[@]}" "${when[@]}" -in "$file" -out "$signed" \
       >"$private/sign.log" 2>&1; then
    echo "sign: $file could not be signed:" >&2
    grep -v -i pass "$private/sign.log" >&2 || true
    exit 1
  fi
  if ! osslsigncode verify -CAfile "$cafile" -in "$signed" >"$private/verify.log" 2>&1; then
    echo "sign: the signature of $file does not verify:" >&2
    tail -n 5 "$private/verify.log" >&2
    exit 1
  fi
  cat "$signed" >"$file"
  echo "sign: $(basename "$file") signed and verified"
done
