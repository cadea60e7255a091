  a.tbl b.tbl c.tbl

b.tbl a.tbl d.tbl
