num.tbl shifted.tbl never.tbl
num.tbl num.tbl same.tbl
