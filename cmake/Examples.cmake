# The example files the project ships, by name: installed beside the manual,
# packaged, bundled in the page and copied for make demo. Never the folder's
# contents, which may hold a user's own files (the tutorial saves trained.wts
# there). A new example is added here as well as to examples/; the install
# test checks that this list is what git tracks in examples/.
set(kerno_examples
  and_or.net and_or.wts and_or_test.net
  char123.net char123.wts char123_heldout.net char123_test.net
  encoder424.net encoder424.wts encoder424_test.net
  kerno12s.doc
  letters.net letters.wts letters_test.net
  parity3.net parity3.wts parity3_test.net
  xor.net xor.wts xor_test.net xor_typo.net)
list(TRANSFORM kerno_examples PREPEND ${PROJECT_SOURCE_DIR}/examples/
     OUTPUT_VARIABLE kerno_example_files)

# For the install test: the list, one name a line, sorted as LC_ALL=C sorts.
list(SORT kerno_examples)
list(JOIN kerno_examples "\n" kerno_examples_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/shipped_examples CONTENT "${kerno_examples_lines}\n")

# make demo runs in demo/ of the build, refreshed from the listed examples
# before each run; what a user saves there stays.
add_custom_target(demo_folder
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/demo
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${kerno_example_files} ${PROJECT_BINARY_DIR}/demo
  VERBATIM)
