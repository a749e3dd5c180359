/* The one exception: the procedure ERROR raises it with the text of a
   business rule as its message. */

CREATE EXCEPTION ERR '';
