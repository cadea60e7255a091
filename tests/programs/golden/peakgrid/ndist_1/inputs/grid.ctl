Golden small grid: pgv, pga, psa 0.2 s and 1 s
small.sum
!text 3
!text 4
!text 5
rock.params
!stem
gs
!V1, V2
 0.0 0.0
!maglow, dmag, nmag
 5.0 1.0 2
!rlow, rhigh, ndist
 10.0 100.0 1
!g units
 0
!i_type_rs
 2
!damp, nper
 0.05 3
!periods
 -1.0
 0.0
 0.2
