#!/usr/bin/env bash
# Signs copies of a tiny Windows executable with throwaway certificates made here by openssl, for the
# Authenticode test: the publisher's name issued by a throwaway root, someone else's self-signed name, the
# publisher's name issued by that someone else, the publisher's copy with one byte changed after signing,
# and no signature at all.
#
#   sign_fixtures.sh OUT_DIR EXECUTABLE PUBLISHER_SUBJECT   (as openssl writes it: /C=…/O=…/CN=…)
set -euo pipefail
out=$1 executable=$2 publisher=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out"
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.crt -days 2 \
    -subj "/C=GB/O=Quillory Test/CN=Quillory Test Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2> /dev/null
openssl req -newkey rsa:2048 -nodes -keyout publisher.key -out publisher.csr -subj "$publisher" 2> /dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > code.cnf
openssl x509 -req -in publisher.csr -CA root.crt -CAkey root.key -CAcreateserial -out publisher.crt -days 2 \
    -extfile code.cnf 2> /dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.crt -days 2 -subj "/CN=Someone Else" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature,keyCertSign" \
    2> /dev/null
openssl x509 -req -in publisher.csr -CA other.crt -CAkey other.key -CAcreateserial -out impostor.crt -days 2 \
    -extfile code.cnf 2> /dev/null

cp "$executable" unsigned.exe
osslsigncode sign -certs publisher.crt -key publisher.key -h sha256 -in unsigned.exe -out publisher.exe > /dev/null
osslsigncode sign -certs other.crt -key other.key -h sha256 -in unsigned.exe -out other.exe > /dev/null
osslsigncode sign -certs impostor.crt -key publisher.key -h sha256 -in unsigned.exe -out impostor.exe > /dev/null
cp publisher.exe changed.exe
# One byte inside the code, far from the headers and the signature.
printf '\x90' | dd of=changed.exe bs=1 seek=4096 conv=notrunc 2> /dev/null
rm -f ./*.key ./*.csr
