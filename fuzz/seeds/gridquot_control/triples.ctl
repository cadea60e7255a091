num.tbl den.tbl q.tbl
  num.tbl   den.tbl	q2.tbl  ! remark
STOP
