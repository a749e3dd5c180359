/* Functions. The engine loads no outside function libraries, so what the
   schema once took from them is written in PSQL or left to built-ins
   (CHAR_LENGTH, SUBSTRING, ASCII_CHAR). */

SET TERM ^ ;

/* Power of X to Y; the formulas of calculated custom fields call it. */
CREATE FUNCTION DPOWER (X DOUBLE PRECISION, Y DOUBLE PRECISION)
RETURNS DOUBLE PRECISION
AS
BEGIN
  RETURN POWER(X, Y);
END^

/* The first N bytes of S, shortened further so that no UTF-8 sequence is cut
   in two; texts composed for a column go through it so that they fit. */
CREATE FUNCTION UTF8_LEFT (S VARCHAR(32765), N INTEGER)
RETURNS VARCHAR(32765)
AS
BEGIN
  IF (S IS NULL OR N IS NULL) THEN
    RETURN S;
  IF (CHAR_LENGTH(S) <= N) THEN
    RETURN S;
  IF (N <= 0) THEN
    RETURN '';
  /* Back off while the first byte left out continues a sequence. */
  WHILE (N > 0 AND BIN_AND(ASCII_VAL(SUBSTRING(S FROM N + 1 FOR 1)), 192) = 128) DO
    N = N - 1;
  RETURN SUBSTRING(S FROM 1 FOR N);
END^

SET TERM ; ^
