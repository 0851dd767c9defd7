#!/bin/sh
# Gradescope's setup.sh: the judge from the release's .deb, with the
# compilers and make that students' builds need (the .deb recommends
# them), and bubblewrap, which the judge uses where the container lets it.
set -e
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y /autograder/source/testqueue_*.deb
