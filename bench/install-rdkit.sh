#!/usr/bin/env bash
# Installs the peer toolkit the comparison scripts measure against, when it is missing: Debian's RDKit for
# /usr/bin/python3 (python3-rdkit) and its sample files (rdkit-data, under /usr/share/RDKit). Benchmarks only;
# the build and the tests do not need it.
set -euo pipefail
missing=()
/usr/bin/python3 -c 'import rdkit' 2>/dev/null || missing+=(python3-rdkit)
[[ -d /usr/share/RDKit ]] || missing+=(rdkit-data)
((${#missing[@]} == 0)) && exit 0
echo "install-rdkit: installing ${missing[*]}" >&2
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
