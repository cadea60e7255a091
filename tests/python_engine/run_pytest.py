"""Runs pytest on test files of this folder, or exits 77 (skipped) when korva._engine
or pytest cannot be imported. Usage: run_pytest.py TEST-FILE..."""

import sys
from pathlib import Path

try:
    import pytest

    import korva._engine  # noqa: F401
except ImportError as e:
    print(f"skipped: {e}")
    sys.exit(77)

here = Path(__file__).resolve().parent
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", "--rootdir", str(here),
                      *[str(here / name) for name in sys.argv[1:]]]))
