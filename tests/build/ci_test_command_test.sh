#!/bin/sh
# .ci/run runs the README's test command, exactly as the README gives it (the command
# after "Build and run every test:").
#   ci_test_command_test.sh SOURCE_DIR
src=$1
command=$(awk '/^Build and run every test:$/ { want = 1; next }
  want && /^    / { sub(/^    /, ""); print; exit }' "$src/README.md")
[ -n "$command" ] || { echo "README.md: no command after 'Build and run every test:'"; exit 1; }
case $command in
  *ctest*-j*) ;;
  *) echo "README.md: the test command runs the tests one at a time: $command"; exit 1 ;;
esac
grep -Fqx "$command" "$src/.ci/run" ||
  { echo ".ci/run does not run the README's test command: $command"; exit 1; }
echo "README and .ci/run: $command"
