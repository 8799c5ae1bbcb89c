#!/bin/sh
# SQL text and Qt's SQL classes belong to the data layer and to each module's
# store (a file with "store" in its name). Lists every other file of src/
# that holds them, and fails when there is one.
cd "$1" || exit 2
found=$(grep -rlE 'QSql[A-Za-z]+|"[^"]*\b(SELECT|INSERT INTO|UPDATE|DELETE FROM)\b' src | grep -vE '^src/data/|store')
if [ -n "$found" ]; then
    echo "SQL outside src/data/ and the stores:"
    echo "$found"
    exit 1
fi
