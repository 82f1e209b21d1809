# The web build's own tests.
