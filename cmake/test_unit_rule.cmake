# What keeps a test file out of a test unit (cmake/test_unit.cmake): a line that opens a
# named namespace or specializes a template at file scope. Read by figur_add_tests when
# it forms the units and by the unit writer, which refuses such a file.
set(FIGUR_TEST_FILE_SCOPE_REGEX "^(namespace[ \t]+[A-Za-z_]|template[ \t]*<>)")
